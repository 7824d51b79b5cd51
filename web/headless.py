"""Headless Chromium driven over its DevTools pipe, for the page's test and benchmark.

The browser reads commands from file descriptor 3 and writes replies to 4, each a JSON message
ended by a NUL byte, so no web socket and no package beyond Python's own library is needed.
"""

import json
import os
import shutil
import subprocess
import tempfile
import time

FLAGS = [
    "--headless", "--no-sandbox", "--disable-gpu", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", "--no-first-run",
    "--remote-debugging-pipe",
]


class Browser:
    """One headless Chromium with a fresh profile; pages are opened in tabs of their own."""

    def __init__(self, executable="chromium"):
        self._profile = tempfile.mkdtemp(prefix="zelvo-chromium-")
        commands_read, commands_write = os.pipe()
        replies_read, replies_write = os.pipe()

        def pipes_at_3_and_4():
            commands, replies = os.dup(commands_read), os.dup(replies_write)
            os.dup2(commands, 3)
            os.dup2(replies, 4)

        self._process = subprocess.Popen(
            [executable, *FLAGS, f"--user-data-dir={self._profile}", "about:blank"],
            pass_fds=(3, 4), preexec_fn=pipes_at_3_and_4,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(commands_read)
        os.close(replies_write)
        self._commands = os.fdopen(commands_write, "wb", buffering=0)
        self._replies = os.fdopen(replies_read, "rb", buffering=0)
        self._pending = b""
        self._last_id = 0

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        try:
            self.send("Browser.close")
        except (OSError, RuntimeError):
            pass
        try:
            self._process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self._process.kill()
            self._process.wait()
        shutil.rmtree(self._profile, ignore_errors=True)

    def send(self, method, params=None, session=None):
        """Sends one command and returns its result; events met on the way are dropped."""
        self._last_id += 1
        message = {"id": self._last_id, "method": method, "params": params or {}}
        if session is not None:
            message["sessionId"] = session
        self._commands.write(json.dumps(message).encode() + b"\0")
        while True:
            while b"\0" not in self._pending:
                chunk = self._replies.read(1 << 16)
                if not chunk:
                    raise RuntimeError("the browser ended")
                self._pending += chunk
            line, self._pending = self._pending.split(b"\0", 1)
            reply = json.loads(line)
            if reply.get("id") == self._last_id:
                if "error" in reply:
                    raise RuntimeError(f"{method}: {reply['error']}")
                return reply.get("result", {})

    def open(self, url, width=1200, height=900):
        """Opens `url` in a new tab of that size and returns the tab."""
        target = self.send("Target.createTarget", {"url": "about:blank"})["targetId"]
        session = self.send("Target.attachToTarget", {"targetId": target, "flatten": True})
        tab = Tab(self, target, session["sessionId"])
        tab.send("Emulation.setDeviceMetricsOverride",
                 {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})
        tab.send("Page.navigate", {"url": url})
        return tab


class Tab:
    def __init__(self, browser, target, session):
        self._browser = browser
        self._target = target
        self._session = session

    def send(self, method, params=None):
        return self._browser.send(method, params, self._session)

    def eval(self, expression):
        """The value of a JavaScript expression (awaited when it is a promise)."""
        result = self.send("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                "awaitPromise": True})
        if "exceptionDetails" in result:
            raise RuntimeError(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def wait_for(self, expression, timeout=60.0):
        """Polls until the expression has a true value and returns it; None after `timeout` s."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                value = self.eval(expression)
            except RuntimeError:
                value = None  # the document is still being replaced
            if value:
                return value
            time.sleep(0.05)
        return None

    def close(self):
        self._browser.send("Target.closeTarget", {"targetId": self._target})
