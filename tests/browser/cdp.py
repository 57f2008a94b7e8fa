"""Headless Chromium driven over its DevTools protocol on a pipe (--remote-debugging-pipe):
no network port, no package beyond Python's own library. One browser, one tab.

    with Browser(chromium, profile_dir) as browser:
        tab = browser.new_tab()
        tab.viewport(390, 844, mobile=True)
        tab.open("http://127.0.0.1:8080/")
        tab.evaluate("document.title")
        tab.screenshot("page.png")

Every wait is bounded; a browser that says nothing for `timeout` seconds is an error.
"""
import base64
import fcntl
import json
import os
import select
import subprocess
import time

# Without the background networking Chromium tries to reach its services, which a closed
# network refuses; it refuses to start as root without --no-sandbox.
FLAGS = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
         "--disable-background-networking", "--disable-component-update", "--disable-sync",
         "--hide-scrollbars"]


class BrowserError(Exception):
    pass


class Browser:
    def __init__(self, chromium, profile_dir, timeout=30):
        self.timeout = timeout
        # The browser's ends are moved above 10 first, so that placing them on 3 and 4
        # cannot overwrite one with the other.
        to_browser_r, self._to_browser = os.pipe()
        self._from_browser, from_browser_w = os.pipe()
        for name in ("to_browser_r", "from_browser_w"):
            fd = locals()[name]
            high = fcntl.fcntl(fd, fcntl.F_DUPFD, 10)
            os.close(fd)
            if name == "to_browser_r":
                to_browser_r = high
            else:
                from_browser_w = high
        flags = FLAGS + ["--remote-debugging-pipe", "--user-data-dir=" + profile_dir]
        if os.getuid() == 0:
            flags.append("--no-sandbox")

        def pipes():  # the browser reads commands on descriptor 3 and answers on 4
            os.dup2(to_browser_r, 3)
            os.dup2(from_browser_w, 4)

        os.makedirs(profile_dir, exist_ok=True)
        self._log = open(os.path.join(profile_dir, "chromium.log"), "wb")
        # Python's own descriptors are not inherited; 3 and 4, made by dup2, are.
        self._process = subprocess.Popen([chromium] + flags + ["about:blank"], preexec_fn=pipes,
                                         close_fds=False, stdout=self._log, stderr=subprocess.STDOUT)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self._buffer = b""
        self._next_id = 0
        self.events = []  # (session, method, params) of every event seen

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        if self._process.poll() is None:
            try:
                self.call("Browser.close")
            except BrowserError:
                pass
            try:
                self._process.wait(10)
            except subprocess.TimeoutExpired:
                self._process.kill()
                self._process.wait()
        for fd in (self._to_browser, self._from_browser):
            try:
                os.close(fd)
            except OSError:
                pass
        self._log.close()

    def _send(self, message):
        os.write(self._to_browser, json.dumps(message).encode() + b"\0")

    def _receive(self, deadline):
        while b"\0" not in self._buffer:
            left = deadline - time.monotonic()
            if left <= 0:
                raise BrowserError("no word from the browser in time")
            ready, _, _ = select.select([self._from_browser], [], [], left)
            if ready:
                chunk = os.read(self._from_browser, 1 << 20)
                if not chunk:
                    raise BrowserError("the browser ended")
                self._buffer += chunk
        message, self._buffer = self._buffer.split(b"\0", 1)
        return json.loads(message)

    def call(self, method, session=None, **params):
        self._next_id += 1
        message = {"id": self._next_id, "method": method, "params": params}
        if session:
            message["sessionId"] = session
        self._send(message)
        deadline = time.monotonic() + self.timeout
        while True:
            answer = self._receive(deadline)
            if answer.get("id") == self._next_id:
                if "error" in answer:
                    raise BrowserError(method + ": " + answer["error"].get("message", "?"))
                return answer.get("result", {})
            if "method" in answer:
                self.events.append((answer.get("sessionId"), answer["method"], answer.get("params", {})))

    def wait_event(self, session, method, timeout=None):
        deadline = time.monotonic() + (timeout or self.timeout)
        for i, (s, m, _) in enumerate(self.events):
            if s == session and m == method:
                return self.events.pop(i)[2]
        while True:
            answer = self._receive(deadline)
            if "method" in answer:
                if answer.get("sessionId") == session and answer["method"] == method:
                    return answer.get("params", {})
                self.events.append((answer.get("sessionId"), answer["method"], answer.get("params", {})))

    def new_tab(self):
        target = self.call("Target.createTarget", url="about:blank")["targetId"]
        session = self.call("Target.attachToTarget", targetId=target, flatten=True)["sessionId"]
        tab = Tab(self, session)
        for domain in ("Page", "Runtime", "Log"):
            tab.call(domain + ".enable")
        return tab


class Tab:
    def __init__(self, browser, session):
        self.browser = browser
        self.session = session

    def call(self, method, **params):
        return self.browser.call(method, self.session, **params)

    def viewport(self, width, height, mobile=False):
        self.call("Emulation.setDeviceMetricsOverride", width=width, height=height,
                  deviceScaleFactor=1, mobile=mobile)

    def open(self, url):
        self.browser.events = [e for e in self.browser.events if e[1] != "Page.loadEventFired"]
        self.call("Page.navigate", url=url)
        self.browser.wait_event(self.session, "Page.loadEventFired")

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=True)
        if "exceptionDetails" in result:
            raise BrowserError(expression + ": " + json.dumps(result["exceptionDetails"])[:500])
        return result["result"].get("value")

    def wait_for(self, expression, timeout):
        """Seconds until expression is true, polled every 100 ms; None when it never is."""
        start = time.monotonic()
        while time.monotonic() - start < timeout:
            if self.evaluate(expression):
                return time.monotonic() - start
            time.sleep(0.1)
        return None

    def screenshot(self, path):
        data = self.call("Page.captureScreenshot", format="png")["data"]
        with open(path, "wb") as out:
            out.write(base64.b64decode(data))

    def console_messages(self):
        """What the page and the browser said about it: console calls, log entries, exceptions."""
        said = []
        for session, method, params in self.browser.events:
            if session != self.session:
                continue
            if method == "Log.entryAdded":
                said.append(params["entry"].get("level", "") + ": " + params["entry"].get("text", ""))
            elif method == "Runtime.consoleAPICalled":
                said.append(params.get("type", "") + ": " +
                            " ".join(str(a.get("value", a.get("description", ""))) for a in params.get("args", [])))
            elif method == "Runtime.exceptionThrown":
                said.append("exception: " + json.dumps(params.get("exceptionDetails", {}))[:300])
        return said
