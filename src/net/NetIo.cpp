/*
 * Runs a single background thread on a shared io_context, which IoContext() creates on its first
 * call; a work guard keeps the loop alive while nothing is pending.
 */
#include "net/NetIo.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <exception>
#include <thread>

#include "engine/console/Console.h"

namespace kz9::net {
namespace {

class IoThread {
public:
    IoThread() : work_(boost::asio::make_work_guard(io_)), thread_([this] { Run(); }) {}
    ~IoThread() {
        // Dropping the guard and stopping the loop lets run() return; without that the join would
        // wait forever.
        work_.reset();
        io_.stop();
        thread_.join();
    }
    boost::asio::io_context io_;

private:
    void Run() {
        for (;;) {
            try {
                io_.run();
                return;
            } catch (const std::exception& e) {
                // A completion must never end the thread; report and go on.
                engine::Console::Exception(std::string("net I/O thread: ") + e.what());
            }
        }
    }
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_;
    // Declared last so that io_ and work_ exist before the thread starts using them.
    std::thread thread_;
};

}  // namespace

boost::asio::io_context& IoContext() {
    static IoThread thread;
    return thread.io_;
}

}  // namespace kz9::net
