// The ids of the pictures the portable tests carry in their resources (portable_tests.rc).
#pragma once

#define PICTURE_QUAD 7101
