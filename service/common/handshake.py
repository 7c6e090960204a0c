"""The one reader of zembrin-service's handshake in Python.

The service prints the port it listens on as the first line of its standard output, before any
request line; anything else there means it did not start."""


def read_port(stream):
    """The port from the service's first output line (a text stream), or None."""
    first = stream.readline().strip()
    if not first.isdigit():
        return None
    port = int(first)
    return port if 0 < port < 65536 else None
