#include "core/SignalHub.h"

#include <stdexcept>

#include "core/Runner.h"

namespace GameCore {

namespace {

bool dispatching = false;

}  // namespace

// Function pointers of one signature compare equal, so the receiver tells the flush apart.
Action SignalHub::FlushAction() { return Action(&SignalHub::Dispatch, &_signalBuses); }

void SignalHub::ClearAll() {
  if (!_initialized) Initialize();
  for (std::size_t i = 0; i < _signalBuses.size(); ++i)
    if (_signalBuses[i]) _signalBuses[i]->ClearAll();
}

void SignalHub::Initialize() {
  _initialized = true;
  Runner::ScheduleLateUpdate(FlushAction());
}

void SignalHub::AddBus(int index, std::unique_ptr<ISignalBus> bus, int* typeIndex) {
  // The index comes from the signal family's registry; the bus must sit at exactly that position.
  const auto position = static_cast<std::size_t>(index);
  if (position >= _signalBuses.size()) {
    _signalBuses.resize(position + 1);
    _typeIndices.resize(position + 1, nullptr);
  }
  _signalBuses[position] = std::move(bus);
  _typeIndices[position] = typeIndex;
}

void SignalHub::Dispatch() {
  struct Flag {
    Flag() { dispatching = true; }
    ~Flag() { dispatching = false; }
  } flag;
  // A handler may use a new signal type, appending a bus; it is flushed in this pass too.
  for (std::size_t i = 0; i < _signalBuses.size(); ++i)
    if (_signalBuses[i]) _signalBuses[i]->Dispatch();
}

void SignalHub::ResetForTests() {
  if (dispatching) throw std::logic_error("SignalHub can not be reset during a flush");
  if (_initialized) Runner::UnscheduleLateUpdate(FlushAction());
  for (int* typeIndex : _typeIndices)
    if (typeIndex) *typeIndex = -1;
  _typeIndices.clear();
  _signalBuses.clear();
  TypeManager<ISignal>::Clear();
  _initialized = false;
}

}  // namespace GameCore
