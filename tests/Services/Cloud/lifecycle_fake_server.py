"""A bucket's lifecycle subresource, scripted, on 127.0.0.1 for the lifecycle tests.

Serves GET, PUT and DELETE on /<bucket>?lifecycle, starting from the document in the file named by
the first argument (no file: no configuration). Each PUT must carry Content-MD5 and Content-Length of
exactly its body; every document received and every request line is recorded, and GET /_log answers
them as JSON. The chosen port is printed on the first line of standard output.
"""
import base64
import hashlib
import http.server
import json
import os
import sys

state = {"document": None, "received": [], "requests": []}
if len(sys.argv) > 1 and os.path.exists(sys.argv[1]):
    with open(sys.argv[1], "rb") as f:
        state["document"] = f.read()


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def answer(self, status, body=b"", content_type="application/xml"):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if body and self.command != "HEAD":
            self.wfile.write(body)

    def lifecycle(self):
        if not self.path.endswith("?lifecycle"):
            self.answer(400, b"<Error><Code>NotLifecycle</Code></Error>")
            return False
        if "AWS4-HMAC-SHA256 Credential=" not in self.headers.get("Authorization", ""):
            self.answer(403, b"<Error><Code>AccessDenied</Code></Error>")
            return False
        state["requests"].append(self.command)
        return True

    def do_GET(self):
        if self.path == "/_log":
            log = {"received": [base64.b64encode(d).decode() for d in state["received"]],
                   "requests": state["requests"]}
            self.answer(200, json.dumps(log).encode(), "application/json")
            return
        if not self.lifecycle():
            return
        if state["document"] is None:
            self.answer(404, b"<Error><Code>NoSuchLifecycleConfiguration</Code></Error>")
        else:
            self.answer(200, state["document"])

    def do_PUT(self):
        if not self.lifecycle():
            return
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        md5 = base64.b64encode(hashlib.md5(body).digest()).decode()
        if self.headers.get("Content-MD5") != md5:
            self.answer(400, b"<Error><Code>InvalidDigest</Code></Error>")
            return
        state["received"].append(body)
        state["document"] = body
        self.answer(200)

    def do_DELETE(self):
        if not self.lifecycle():
            return
        state["document"] = None
        self.answer(204)


server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
