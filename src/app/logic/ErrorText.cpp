#include "app/logic/ErrorText.hpp"

#include "core/auth/DeviceAuthError.hpp"
#include "core/model/QuorvelError.hpp"
#include "core/support/FileSystem.hpp"
#include "core/support/Json.hpp"

#include <filesystem>
#include <system_error>

namespace quorvel {

std::string errorText(std::exception_ptr error) {
    if (!error)
        return "The operation couldn’t be completed.";
    try {
        std::rethrow_exception(error);
    } catch (const QuorvelError& e) {
        return e.what();
    } catch (const DeviceAuthError& e) {
        return e.what();
    } catch (const JsonDecodingError& e) {
        return e.what();
    } catch (const FileError& e) {
        return e.what();
    } catch (const std::filesystem::filesystem_error& e) {
        // Its what() joins the operation and both paths in a form meant for developers.
        return "The file “" + e.path1().filename().string() + "” couldn’t be used: " + e.code().message() +
               ".";
    } catch (const std::system_error& e) {
        return e.code().message();
    } catch (...) {
        // An unknown error's text may hold anything, a value included.
    }
    return "The operation couldn’t be completed.";
}

} // namespace quorvel
