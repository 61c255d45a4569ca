// The operations of a kind of stream, made from a class with a trivially
// copyable State and a Step that advances it by one sample. Peek steps a
// copy of the state; everything the kind shares or owns lives beside the
// state, in the kind's configuration.
#ifndef VANTREL_STREAM_KIND_H
#define VANTREL_STREAM_KIND_H

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

#include "stream/stream.h"

namespace vantrel {

// Kind provides:
//   struct State;                                   trivially copyable
//   State state;
//   bool Ready() const;                             false: the constructor could
//                                                   not take what it needs
//   void Update(const float* input, int count, float* output);
//   float Step(State& state, float x) const;        used by Peek, or for rows
//                                                   of several values
//   void StepRow(State& state, float x, float* row) const;
//   void Save(StateWriter&) const;
//   bool Load(StateReader&, long long samples);   false: no update gives it
// A copy constructor that takes its own hold on anything shared (a clone).
// A kind whose state is sized by its parameters keeps its arrays in the
// same block, right after itself, and provides besides:
//   static std::size_t TrailingBytesFor(Arguments...);  their bytes, to open
//   std::size_t TrailingBytes() const;                  and to clone
//   void PeekRow(float next, float* row) const;         a peek over copies
// (its copy constructor copies the object; the clone copies the arrays).
template <class Kind, class = void>
struct HasTrailingArrays : std::false_type {};
template <class Kind>
struct HasTrailingArrays<Kind, std::void_t<decltype(&Kind::TrailingBytes)>> : std::true_type {};

template <class Kind>
struct StreamOf {
  static void Update(VantrelStream* s, const float* input, int count, float* output) {
    static_cast<Kind*>(s)->Update(input, count, output);
    s->samples += count;
  }
  static void Peek(const VantrelStream* s, float next, float* row) {
    const Kind& kind = *static_cast<const Kind*>(s);
    static_assert(std::is_trivially_copyable<typename Kind::State>::value,
                  "a peek steps a plain copy of the state");
    if constexpr (HasTrailingArrays<Kind>::value) {
      kind.PeekRow(next, row);
    } else {
      typename Kind::State copy = kind.state;
      StepInto(kind, copy, next, row, 0);
    }
  }
  // A kind with a StepRow writes its row; any other gives its one value.
  template <class K>
  static auto StepInto(const K& kind, typename K::State& state, float x, float* row, int)
      -> decltype(kind.StepRow(state, x, row)) {
    kind.StepRow(state, x, row);
  }
  template <class K>
  static void StepInto(const K& kind, typename K::State& state, float x, float* row, long) {
    *row = kind.Step(state, x);
  }
  static VantrelStream* Clone(const VantrelStream* s) {
    const Kind& kind = *static_cast<const Kind*>(s);
    std::size_t trailing = 0;
    if constexpr (HasTrailingArrays<Kind>::value) trailing = kind.TrailingBytes();
    void* memory = std::malloc(sizeof(Kind) + trailing);
    if (memory == nullptr) return nullptr;
    Kind* copy = new (memory) Kind(kind);
    if (trailing != 0)
      std::memcpy(static_cast<void*>(copy + 1), static_cast<const void*>(&kind + 1), trailing);
    return copy;
  }
  static void Save(const VantrelStream* s, StateWriter& writer) {
    static_cast<const Kind*>(s)->Save(writer);
  }
  static bool Load(VantrelStream* s, StateReader& reader) {
    return static_cast<Kind*>(s)->Load(reader, s->samples);
  }
  static void Destroy(VantrelStream* s) {
    static_cast<Kind*>(s)->~Kind();
    std::free(s);
  }
  static constexpr StreamOperations kOperations = {&Update, &Peek, &Clone, &Save, &Load, &Destroy};

  // A new stream of this kind, its header filled in; nullptr when out of
  // memory or when the kind's constructor could not take what it needs.
  template <class... Arguments>
  static VantrelStream* Open(int function, int parameter_count, const int* parameters,
                             Arguments... arguments) {
    std::size_t trailing = 0;
    if constexpr (HasTrailingArrays<Kind>::value) trailing = Kind::TrailingBytesFor(arguments...);
    void* memory = std::malloc(sizeof(Kind) + trailing);
    if (memory == nullptr) return nullptr;
    Kind* kind = new (memory) Kind(arguments...);
    if (!kind->Ready()) {
      Destroy(kind);
      return nullptr;
    }
    kind->operations = &kOperations;
    kind->function = function;
    kind->parameter_count = parameter_count;
    for (int i = 0; i < VANTREL_MAX_PARAMETERS; ++i)
      kind->parameters[i] = i < parameter_count ? parameters[i] : 0;
    kind->samples = 0;
    kind->warmup = 0;  // set by the interface from the function table
    kind->width = 0;   // likewise
    return kind;
  }
};

template <class Kind>
constexpr StreamOperations StreamOf<Kind>::kOperations;

}  // namespace vantrel

#endif
