// A program on the page, calling the web firmware directly.
#include "web/web_firmware.hpp"

namespace textscreen::web {

void run_on_web(void (*program)()) {
    WebFirmware& firmware = page_firmware();
    install_firmware(firmware);
    firmware.start();
    program();
    firmware.terminate(0);
}

}  // namespace textscreen::web
