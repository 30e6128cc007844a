/*
 * Converts test text with iconv and changes the process environment through the POSIX calls.
 */
#include <iconv.h>
#include <stdlib.h>

#include "gbk.h"

std::string toGbk(const std::string& utf8) {
    iconv_t cd = iconv_open("GBK", "UTF-8");
    std::string in = utf8, out(utf8.size() * 2 + 16, '\0');
    char* inPtr = &in[0];
    char* outPtr = &out[0];
    std::size_t inLeft = in.size(), outLeft = out.size();
    iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    // iconv lowers outLeft by what it writes: a three-byte character gets 22 bytes, uses 2, leaves
    // 20.
    out.resize(out.size() - outLeft);
    return out;
}

void setEnvironment(const std::string& name, const std::string& value) { setenv(name.c_str(), value.c_str(), 1); }

void clearEnvironment(const std::string& name) { unsetenv(name.c_str()); }
