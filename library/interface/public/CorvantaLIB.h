#ifndef CORVANTALIB_H
#define CORVANTALIB_H
/* The C interface of libCorvantaLIB.  Records are packed; texts are
   Windows-1252 bytes.  One header per family of exports. */
#include "cv_export.h"
#include "cv_base.h"
#include "cv_print.h"
#include "cv_print_ancillary.h"
#include "cv_print_product.h"
#include "cv_print_fullface.h"
#include "cv_users.h"
#include "cv_log.h"
#include "cv_tables.h"
#include "cv_products.h"
#endif
