#pragma once
// The one I/O thread of the server connections: it runs the connect and send completions. Started on
// first use and kept for the life of the process.
namespace boost::asio {
class io_context;
}

namespace kz9::net {

boost::asio::io_context& IoContext();

}  // namespace kz9::net
