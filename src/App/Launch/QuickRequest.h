#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

// The common launches, encoded in plain C++ so the forwarding launcher needs no Qt: URLs of our
// scheme written in plain URL characters, and known Dock menu entries. The text is what
// LaunchRequest::encode would send for the same arguments, as LaunchRequest::decode reads it.
namespace QuickRequest {

// None for anything that needs the full parse (files, options, other schemes, URLs with other
// characters): the application then parses the arguments itself.
std::optional<std::string> encode(std::span<const std::string_view> arguments);

} // namespace QuickRequest
