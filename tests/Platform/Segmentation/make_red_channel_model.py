"""Writes a tiny stand-in for a salient-object network: the map is sigmoid(4 x normalised red).

Same input and output shapes as the U2-Net family, so the runner's pre- and post-processing,
channel order included, is tested without shipping real weights.
"""
import sys

import onnx
from onnx import TensorProto, helper

weights = helper.make_tensor("w", TensorProto.FLOAT, [1, 3, 1, 1], [4.0, 0.0, 0.0])
bias = helper.make_tensor("b", TensorProto.FLOAT, [1], [0.0])
graph = helper.make_graph(
    [
        helper.make_node("Conv", ["input", "w", "b"], ["logits"], kernel_shape=[1, 1]),
        helper.make_node("Sigmoid", ["logits"], ["output"]),
    ],
    "red-channel",
    [helper.make_tensor_value_info("input", TensorProto.FLOAT, [1, 3, 320, 320])],
    [helper.make_tensor_value_info("output", TensorProto.FLOAT, [1, 1, 320, 320])],
    initializer=[weights, bias],
)
model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", 11)])
model.ir_version = 7
onnx.checker.check_model(model)
onnx.save(model, sys.argv[1])
