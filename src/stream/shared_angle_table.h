// Angle tables shared by the dominant-cycle streams of one setting: ten
// thousand streams of (10, 48, 40) hold one table between them, not ten
// thousand. A table is immutable once made and is freed with the last
// stream that holds it.
#ifndef VANTREL_SHARED_ANGLE_TABLE_H
#define VANTREL_SHARED_ANGLE_TABLE_H

#include "griffiths/angle_table.h"

namespace vantrel {

struct SharedAngleTable;

// The table of (LowerBound, UpperBound, Length) laid out as `layout`
// says, made if no stream holds it yet; nullptr when it cannot
// be allocated. Safe from any number of threads at once.
const SharedAngleTable* AcquireAngleTable(int LowerBound, int UpperBound, int Length,
                                          TableLayout layout);
// One more holder of a table already held (a clone).
void RetainAngleTable(const SharedAngleTable* shared);
// One holder fewer; the last one frees it. nullptr is fine.
void ReleaseAngleTable(const SharedAngleTable* shared);

const AngleTable& TableOf(const SharedAngleTable* shared);

}  // namespace vantrel

#endif
