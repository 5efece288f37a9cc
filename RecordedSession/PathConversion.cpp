/*
 * Converts paths between bytes and wide characters by decoding and encoding UTF-8 by hand, so an
 * undecodable byte can be carried as a marker character instead of being lost.
 */
#include "RecordedSession/PathConversion.h"

#include <cstdint>

std::wstring PathToWide(const std::string& path)
{
    std::wstring out;
    out.reserve(path.size());
    const auto* s = reinterpret_cast<const unsigned char*>(path.data());
    const std::size_t n = path.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        int len = 0;
        std::uint32_t cp = 0;
        // The lead byte gives the length and the top bits: C3 A9 starts with cp = 3 and ends as
        // U+00E9. A stray continuation byte leaves len at 0.
        if (c < 0x80) { len = 1; cp = c; }
        else if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; }
        else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; }
        else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; }
        bool ok = len > 0 && i + std::size_t(len) <= n;
        for (int k = 1; ok && k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) ok = false;
            else cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // Reject overlong forms, surrogates and values beyond Unicode so the round trip holds.
        if (ok && ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
                   (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF))
            ok = false;
        if (ok) {
            out.push_back(wchar_t(cp));
            i += std::size_t(len);
        } else {
            // Only bytes from 0x80 up get here, so the markers stay within U+DC80..U+DCFF. One
            // byte is consumed and decoding resumes at the next: ED B2 80, an encoded surrogate,
            // becomes three markers and returns as the same three bytes.
            out.push_back(wchar_t(0xDC00 + c));
            ++i;
        }
    }
    return out;
}

std::string WideToPath(const std::wstring& path)
{
    std::string out;
    out.reserve(path.size());
    for (wchar_t wc : path) {
        const auto cp = std::uint32_t(wc);
        // Must come before the length tests, or a marker would be encoded as three bytes.
        if (cp >= 0xDC80 && cp <= 0xDCFF) {
            out.push_back(char(cp - 0xDC00));
        } else if (cp < 0x80) {
            out.push_back(char(cp));
        } else if (cp < 0x800) {
            out.push_back(char(0xC0 | (cp >> 6)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(char(0xE0 | (cp >> 12)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (cp >> 18)));
            out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}
