// A working folder for fuzz runs, on a memory file system where there is
// one, so that the durable writes cost nothing.
#pragma once

#include <string>

// Makes a fresh folder, changes into it, and takes standard input away from
// any terminal (keys then come through the scripted path). Once per process.
void enterFuzzFolder();

// Writes `content` to `name` in the current folder.
void writeFile(const std::string& name, const std::string& content);
std::string readFile(const std::string& name);
