# Builds COUNT scripted nodes that each move along z every frame, lets WARMUP frames pass, then
# times MEASURED whole frames and prints the mean cost of one frame.
extends SceneTree

const COUNT = 10000
const WARMUP = 60
const MEASURED = 600

var frame = 0
var started_usec = 0

func _init():
	var script = load("res://mover.gd")
	for i in range(COUNT):
		var node = Spatial.new()
		node.set_script(script)
		root.add_child(node)

func _idle(_delta):
	frame += 1
	if frame == WARMUP:
		started_usec = OS.get_ticks_usec()
	elif frame == WARMUP + MEASURED:
		var per_frame = float(OS.get_ticks_usec() - started_usec) / MEASURED
		print("godot_move_z_%d: %.1f us/frame" % [COUNT, per_frame])
		quit()
	return false
