/*
 * Converts test text by way of UTF-16, and changes the environment through the C runtime.
 */
#include <windows.h>

#include <cstdlib>

#include "gbk.h"

std::string toGbk(const std::string& utf8) {
    // Each conversion runs twice: a call without a buffer returns the length, then the second
    // fills a string of that size. Empty text gives length 0 and skips the filling.
    int wideLength = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
    if (wideLength > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0], wideLength);
    int length = WideCharToMultiByte(936, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(length), '\0');
    if (length > 0) WideCharToMultiByte(936, 0, wide.data(), wideLength, &out[0], length, nullptr, nullptr);
    return out;
}

void setEnvironment(const std::string& name, const std::string& value) { _putenv_s(name.c_str(), value.c_str()); }

// An empty value makes _putenv_s remove the variable.
void clearEnvironment(const std::string& name) { _putenv_s(name.c_str(), ""); }
