#pragma once
// The real-time source of the frame loop: the steady clock in the CLI, a manual clock in tests.
namespace kz9::engine {

class Clock {
public:
    virtual ~Clock() = default;
    virtual double NowSeconds() const = 0;  // seconds since an arbitrary start
};

class SteadyClock final : public Clock {
public:
    double NowSeconds() const override;
};

class ManualClock final : public Clock {
public:
    double NowSeconds() const override { return now_; }
    void Advance(double seconds) { now_ += seconds; }
    void Set(double seconds) { now_ = seconds; }

private:
    double now_ = 0;
};

}  // namespace kz9::engine
