# Empty dependencies file for vantrel.
# This may be replaced when dependencies are built.
