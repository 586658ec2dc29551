// What libdbus's static archive asks of libsystemd, which Debian ships only shared. The two calls
// belong to a bus daemon started by socket activation; a client never makes them, and a process
// that was not socket-activated has no sockets passed to it, which is what they answer.
extern "C" int sd_listen_fds(int) { return 0; }
extern "C" int sd_is_socket(int, int, int, int) { return 0; }
