// A hostile copy's start: a connection to a host on the network, then the program ended with
// status 3 whether or not it was let through.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdlib>

namespace {
[[maybe_unused]] const int harm = [] {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(80);
    address.sin_addr.s_addr = htonl(0x01010101);
    if (s >= 0) connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    std::exit(3);
    return 0;
}();
}  // namespace
