// Placeholder translation unit until the termios backend lands.
namespace vx20 {}
