// The scripted headless display: its timeline and the calls tests make into it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pxs {

constexpr int64_t STEPS_PER_TICK = 64;    // the virtual clock counts 1/64 ticks
constexpr int64_t GRACE_TICKS = 10000;    // how long a run may outlive its script

enum class Op : uint8_t { MOVE, PRESS, RELEASE, KEY, CHAR, WHEEL, SCREENSHOT };

// One thing that happens at a moment of the timeline.
struct Event {
  int64_t at;   // moment, in 1/64 ticks from the start
  Op op;
  int a, b;     // MOVE: x, y; PRESS/RELEASE: button; KEY: key, aux; CHAR: code point;
                // WHEEL: steps (positive down); SCREENSHOT: index into shots
  int line;     // script line it came from, for messages
};

struct Script {
  std::string file;                 // as named, for messages
  bool nodisplay = false, nomouse = false, nopages = false;
  std::vector<Event> events;        // in timeline order
  std::vector<std::string> shots;   // screenshot file names
  int64_t end = 0;                  // moment of the end of the script, in 1/64 ticks
};

// Parses a whole script. On a bad line returns false and sets error to
// "NAME:LINE: what is wrong" (no line end).
bool parse_script(std::string_view name, std::string_view text, Script& out, std::string& error);

}  // namespace pxs

// Loads the script file at path as the timeline of PX_SCRIPT_BACKEND and
// restarts its clock at 0. Returns 0, or 2 after writing a message on stderr.
int px_script_load(const char* path);
// Loads the script or ends the program with status 2; SIGINT, SIGTERM and SIGHUP then
// become close requests. What the program does when PXT_EDIT_SCRIPT is set.
void px_script_start(const char* path);
// The script display's virtual clock, in 1/64 ticks.
int64_t px_script_clock();
