// The system's own wording of an error code, for messages to the user.
#pragma once
#include <string>

std::string SystemErrorText(unsigned long error);
