#include "platform/fake/FakeSystemEvents.h"
