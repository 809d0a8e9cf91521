/*
 * Writes the hub's log lines, with type names shortened by TypeName.
 */
#include "hub/GameHub.h"

#include "core/TypeName.h"
#include "platform/log/Log.h"

namespace GameCore::HubLog {

void MissingRequestHandler(std::type_index type) {
  Platform::Log::Warning("No handler is registered for request type [" + TypeName(type) + "] !");
}

void MissingEventHandler(std::type_index type) {
  Platform::Log::Info("Handler for " + TypeName(type) + " is not registered");
}

// The hub passes the turn's result so far, so this stays false after an earlier request failed.
void Executed(std::type_index type, bool isValid) {
  Platform::Log::Info("Execute: {} - isValid: {}", TypeName(type), isValid);
}

// Here the flag is this one request's own outcome.
void ExecutedEndTurn(std::type_index type, bool isValid) {
  Platform::Log::Info("Execute : {} - isValid: {}", TypeName(type), isValid);
}

}  // namespace GameCore::HubLog
