// The target that makes the shared precompiled header; it compiles nothing else.
