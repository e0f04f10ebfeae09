# Moves its node along z every frame, like the game's per-frame components.
extends Spatial

var speed = 1.0

func _process(delta):
	translation.z += speed * delta
