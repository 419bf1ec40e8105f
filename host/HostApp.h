#pragma once
#include <string>

namespace blib::host {

// Desktop stand-in for the phone app's own part, which the game asks for the device id, the MAC address,
// the app version and meta-data, and to open a URL in the browser.
class HostApp final {
public:
    // A random id made on first use and kept in the writable folder ("device_id"), so that it stays the
    // same across runs: 32 lowercase hex characters.
    static std::string getDeviceId();
    // Desktops do not hand out a MAC address; this is the value phones give to apps that ask.
    static std::string getMAC();
    static std::string getVersion();
    // The `meta` setting `name`; "" when it is not set.
    static std::string getMetaData(const std::string& name);
    // Starts the opener (xdg-open) on an http or https URL, without a shell; false when the URL is
    // refused or the opener could not be started. It does not wait for the browser.
    static bool openUrl(const std::string& url);

    // For tests: the program openUrl starts (looked up in PATH), and forgetting the cached device id.
    static void setUrlOpener(const std::string& program);
    static void resetDeviceId();
    static constexpr const char* kDeviceIdFile = "device_id";
};

}  // namespace blib::host
