#!/usr/bin/env python3
"""A slow line on 127.0.0.1: a TCP proxy that holds every byte for a fixed delay each way.

netem is not available on the bench machines, so this stands in for it. Each connection
behaves as one over a line with `delay` seconds each way: nothing the client sends leaves
before the handshake a real line would cost (one round trip), and every chunk arrives
`delay` after it was sent, in order, in both directions. Bandwidth is not limited.
The line leads to the service itself, so a request's Host header names the service's
address, not the proxy's (the local video service answers only requests to its own).

Usage as a program: delay_proxy.py TARGET_PORT [DELAY_MS]; prints its own port on the
first line of standard output, then serves until killed. Stdlib only.
"""
import asyncio
import sys
import time


class DelayProxy:
    def __init__(self, target_port, delay, target_host="127.0.0.1"):
        self.target = (target_host, target_port)
        self.delay = delay
        self.connections = 0
        self.tasks = set()  # asyncio keeps only weak references to running tasks

    async def start(self, port=0):
        self.server = await asyncio.start_server(self._serve, "127.0.0.1", port)
        self.port = self.server.sockets[0].getsockname()[1]
        return self.port

    async def _pipe(self, reader, writer, not_before, rewrite=None):
        """Copies reader to writer, each chunk `delay` after it came (and not before
        `not_before`), keeping the order."""
        queue = asyncio.Queue()

        async def receive():
            while True:
                data = await reader.read(65536)
                if rewrite:
                    data = data.replace(*rewrite)
                queue.put_nowait((max(time.monotonic(), not_before) + self.delay, data))
                if not data:
                    return

        async def send():
            while True:
                due, data = await queue.get()
                wait = due - time.monotonic()
                if wait > 0:
                    await asyncio.sleep(wait)
                if not data:
                    if writer.can_write_eof():
                        writer.write_eof()
                    return
                writer.write(data)
                await writer.drain()

        receiving = asyncio.ensure_future(receive())
        try:
            await send()
        finally:
            receiving.cancel()

    async def _serve(self, client_reader, client_writer):
        task = asyncio.current_task()
        self.tasks.add(task)
        try:
            await self._relay(client_reader, client_writer)
        finally:
            self.tasks.discard(task)

    async def _relay(self, client_reader, client_writer):
        self.connections += 1
        # The handshake over the line: one round trip before the request can leave.
        handshake_done = time.monotonic() + 2 * self.delay
        try:
            server_reader, server_writer = await asyncio.open_connection(*self.target)
        except OSError:
            client_writer.close()
            return
        try:
            host = (f"Host: 127.0.0.1:{self.port}\r\n".encode(),
                    f"Host: {self.target[0]}:{self.target[1]}\r\n".encode())
            await asyncio.gather(self._pipe(client_reader, server_writer, handshake_done, host),
                                 self._pipe(server_reader, client_writer, 0))
        except (ConnectionError, OSError):
            pass
        finally:
            for w in (client_writer, server_writer):
                w.close()


async def _main(target_port, delay_ms):
    proxy = DelayProxy(target_port, delay_ms / 1000)
    port = await proxy.start()
    print(port, flush=True)
    async with proxy.server:
        await proxy.server.serve_forever()


if __name__ == "__main__":
    asyncio.run(_main(int(sys.argv[1]), float(sys.argv[2]) if len(sys.argv) > 2 else 100))
