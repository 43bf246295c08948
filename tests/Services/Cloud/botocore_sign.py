"""Signs requests with botocore's S3 Signature Version 4 signer, for comparison with ours.

Reads a JSON list of cases on standard input, each {method, url, headers, body (base64), accessKey,
secretKey, region, timestamp}, and writes a JSON list of {authorization, canonicalRequest}.
"""
import base64
import json
import sys

from botocore.auth import S3SigV4Auth
from botocore.awsrequest import AWSRequest
from botocore.credentials import Credentials


def sign(case):
    request = AWSRequest(method=case["method"], url=case["url"], headers=case["headers"],
                         data=base64.b64decode(case["body"]))
    auth = S3SigV4Auth(Credentials(case["accessKey"], case["secretKey"]), "s3", case["region"])
    # add_auth without its reading of the clock
    request.context["timestamp"] = case["timestamp"]
    auth._modify_request_before_signing(request)
    canonical = auth.canonical_request(request)
    signature = auth.signature(auth.string_to_sign(request, canonical), request)
    auth._inject_signature_to_request(request, signature)
    return {"authorization": request.headers["Authorization"], "canonicalRequest": canonical}


json.dump([sign(case) for case in json.load(sys.stdin)], sys.stdout)
