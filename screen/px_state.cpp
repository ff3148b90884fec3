#include "screen/px_state.h"

namespace px {
State g;  // the one instance of the library's state
}
