#pragma once
// The vector forms of the image loops, picked at run time where the processor has them. Every
// form gives the same pixels; tests and benchmarks limit the widest form to compare them.

namespace imaging {

enum class VectorForm { Plain, Avx2, Avx512 };

// The widest form the processor has, within the limit (none by default).
VectorForm WidestVectorForm();
void LimitVectorForm(VectorForm widest);

}  // namespace imaging
