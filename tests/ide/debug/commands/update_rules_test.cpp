#include "commands_fixture.h"
