// Lines on standard error: "sonimet-analyse: NAME: what happened".
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// The input's name for people: "standard input" for "-", control characters shown as '?' so
// that a hostile file name cannot drive the terminal.
std::string DisplayName(std::string_view name);

void Diagnose(std::FILE* err, std::string_view name, std::string_view message);
