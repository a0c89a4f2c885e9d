/*
 * One function-local static context; a reset assigns a new value in place, so references already
 * taken stay valid.
 */
#include "client/model/client_context.h"

namespace cv::client {

ClientContext &clientContext() {
    static ClientContext context;
    return context;
}

void resetClientContext() { clientContext() = ClientContext{}; }

}  // namespace cv::client
