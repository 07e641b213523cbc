#include "platform/firestore/Error.h"
