/*
 * Makes an audio device on another thread and stands in for it meanwhile. Every device call goes
 * through Device(), which waits for the making to end, then passes arguments and result on
 * unchanged.
 */
#include "app/deferred_device.h"

namespace vellicord {

// std::launch::async starts make at once on its own thread; the default policy could put it off
// until the first call.
DeferredDevice::DeferredDevice(std::function<std::unique_ptr<AudioDevice>()> make)
    : device_(std::async(std::launch::async, std::move(make)).share()) {}

// The shared future keeps the device until the last copy goes.
DeferredDevice::~DeferredDevice() { device_.wait(); }

// An exception thrown by make is kept in the future and comes out here, on every call. make must
// not return null, as the result is dereferenced unchecked.
AudioDevice& DeferredDevice::Device() const { return *device_.get(); }

int DeferredDevice::Open(unsigned device_id, std::function<void()> on_done) {
  return Device().Open(device_id, std::move(on_done));
}
int DeferredDevice::Prepare(DeviceBuffer& buffer) { return Device().Prepare(buffer); }
int DeferredDevice::Write(DeviceBuffer& buffer, TimePoint start) {
  return Device().Write(buffer, start);
}
int DeferredDevice::WriteFrames(std::span<const std::int16_t> samples, TimePoint start) {
  return Device().WriteFrames(samples, start);
}
int DeferredDevice::Unprepare(DeviceBuffer& buffer) { return Device().Unprepare(buffer); }
int DeferredDevice::Close() { return Device().Close(); }
void DeferredDevice::Cut() { Device().Cut(); }
void DeferredDevice::Commit() { Device().Commit(); }
std::string DeferredDevice::ErrorText(int code) const { return Device().ErrorText(code); }
// Even reading the clock waits for the device, since times given to Write are passed to that same
// device.
TimePoint DeferredDevice::Now() const { return Device().Now(); }
void DeferredDevice::SleepUntil(TimePoint when) { Device().SleepUntil(when); }
std::uint64_t DeferredDevice::Underruns() const { return Device().Underruns(); }
DeviceClock::duration DeferredDevice::WriteSlack() const { return Device().WriteSlack(); }
std::optional<DeviceClock::duration> DeferredDevice::OutputDelay() const {
  return Device().OutputDelay();
}
DeviceClock::duration DeferredDevice::WriteAhead() const { return Device().WriteAhead(); }
TimePoint DeferredDevice::EarliestStart() const { return Device().EarliestStart(); }

}  // namespace vellicord
