BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps build run test lint screenshots clean

all: build

deps:
	@scripts/install-deps

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja

# Ninja's moc step does not notice a header that a merge brought in; rerun it when any header of
# the application (or of the kit, a module of its own) is newer than its last run.
AUTOGEN_STAMP = $(BUILD)/quillmar_app_autogen/timestamp
KIT_AUTOGEN_STAMP = $(BUILD)/src/Views/Kit/quillmar_kit_autogen/timestamp

build: deps $(BUILD)/build.ninja
	@cmake -S . -B $(BUILD) >/dev/null
	@if [ -f $(AUTOGEN_STAMP) ] && [ -n "$$(find src/App src/Views -name '*.h' -newer $(AUTOGEN_STAMP) 2>/dev/null)" ]; then rm -f $(AUTOGEN_STAMP); fi
	@if [ -f $(KIT_AUTOGEN_STAMP) ] && [ -n "$$(find src/Views/Kit -name '*.h' -newer $(KIT_AUTOGEN_STAMP) 2>/dev/null)" ]; then rm -f $(KIT_AUTOGEN_STAMP); fi
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/quillmar

# The QML modules must stay clean under qmllint.
lint: build
	cmake --build $(BUILD) --target all_qmllint

test: build lint
	scripts/test-session ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# Every view and state rendered offscreen to $(BUILD)/screenshots/*.png, with index.html
# (ONLY=restore- renders just the pictures whose names begin so). The README's pictures are kept in
# docs/pictures and refreshed by a rendering that drew them (an ONLY= rendering leaves the others).
README_PICTURES = window-large restore-in-window panel-running

screenshots: build
	@mkdir -p $(BUILD)/screenshots docs/pictures
	@touch $(BUILD)/screenshots/.started
	scripts/test-session $(BUILD)/screenshot_tool $(BUILD)/screenshots $(ONLY)
	@for p in $(README_PICTURES); do \
		if [ $(BUILD)/screenshots/$$p.png -nt $(BUILD)/screenshots/.started ]; then cp $(BUILD)/screenshots/$$p.png docs/pictures/; fi; \
	done

clean:
	rm -rf $(BUILD)
