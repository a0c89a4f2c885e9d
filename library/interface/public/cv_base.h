#ifndef CV_BASE_H
#define CV_BASE_H
#include "cv_export.h"
#endif
