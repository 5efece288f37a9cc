#pragma once
// Narrow (UTF-8) and wide path forms. Bytes that are not valid UTF-8 travel through the wide
// form as U+DC80..U+DCFF and come back unchanged, so every path converts losslessly.

#include <string>

std::wstring PathToWide(const std::string& path);
std::string WideToPath(const std::wstring& path);
