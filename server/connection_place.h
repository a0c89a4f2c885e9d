#pragma once
// A connection's place at the listener's caps (placement.h), as the request
// it carries tells it: given up while the request waits on a printer or for
// a password check's turn, so that those waits are bounded by the printer
// and check turns rather than by the places, and taken back once it is
// answered.  The listener carries it out and counts the places by it at
// once; a request without a connection has none.
namespace cv::server {

class ConnectionPlace {
public:
    // Telling the same twice changes nothing.
    virtual void holdNone(bool none) = 0;

protected:
    ~ConnectionPlace() = default;
};

}  // namespace cv::server
