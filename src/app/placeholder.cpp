// The main window's library; its classes come here.
namespace vellicord {}
