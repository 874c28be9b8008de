/*
 * Turns the outcome of an open into a failure line's reason, with a general text for the rest.
 */
#include "batch/open_failure.hpp"

const char* open_failure_text(look_open result) {
    switch (result) {
        case look_open::missing: return "no such file";
        case look_open::not_regular: return "not a regular file";
        case look_open::denied: return "permission denied";
        default: return "cannot be opened";
    }
}
