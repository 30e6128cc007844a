// Test helpers that differ between operating systems.
#pragma once

#include <string>

// The GBK bytes of a UTF-8 text.
std::string toGbk(const std::string& utf8);

// Sets or removes an environment variable of this process.
void setEnvironment(const std::string& name, const std::string& value);
void clearEnvironment(const std::string& name);
