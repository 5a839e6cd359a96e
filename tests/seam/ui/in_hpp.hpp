#pragma once
#include "../../../src/app/start.h"
