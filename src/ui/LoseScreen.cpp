#include "ui/LoseScreen.h"
