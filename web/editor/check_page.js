// The editor page's Check: the assignment from the teacher's link (editor.html#assignment=PATH,
// a folder of this site) or from the files the student picks; Check compiles the program once for
// checking and runs every case (check.js, loaded from the site's editor/ folder beside its
// worker), a line a case with its verdict; a case picked in the list shows the screen its run
// left, the cells the message names outlined on the canvas.
//
//   setUpCheck({view, compiler, program, showDiagnostics}): program() -> {name, source} or null
//   (a bad name, said by the page); view: the page's TextScreen.

const byId = (id) => document.getElementById(id);

let checkModule = null;
function checking() {
  checkModule ??= import(new URL("editor/check.js", document.baseURI).href);
  return checkModule;
}

// The outline of each cell over the canvas, in the canvas's own proportions: 80 columns, 25 rows.
function outlineCells(view, cells) {
  let layer = view.stage.querySelector(".check-cells");
  if (!layer) {
    layer = document.createElement("div");
    layer.className = "check-cells";
    layer.setAttribute("aria-hidden", "true");
    view.stage.style.position = "relative";
    view.stage.append(layer);
    new ResizeObserver(() => placeLayer(view, layer)).observe(view.canvas);
  }
  placeLayer(view, layer);
  layer.dataset.cells = cells.map((c) => c.row + "," + c.column).join(" ");
  layer.replaceChildren(...cells.map(({ row, column }) => {
    const cell = document.createElement("div");
    Object.assign(cell.style, { left: (column / 80) * 100 + "%", top: (row / 25) * 100 + "%", width: 100 / 80 + "%", height: 100 / 25 + "%" });
    return cell;
  }));
}

function placeLayer(view, layer) {
  const c = view.canvas;
  Object.assign(layer.style, { left: c.offsetLeft + "px", top: c.offsetTop + "px", width: c.offsetWidth + "px", height: c.offsetHeight + "px" });
}

// A case's line: its verdict, and for one that did not pass its message, which the button shows
// with the screen its run left.
function caseItem(view, name, result) {
  const item = document.createElement("li");
  item.dataset.case = result.name;
  item.dataset.verdict = result.verdict;
  const pick = document.createElement("button");
  pick.type = "button";
  pick.textContent = result.name + ": " + result.verdict;
  item.append(pick);
  if (result.verdict !== "pass") {
    const message = document.createElement("pre");
    message.textContent = result.message;
    item.append(message);
  }
  pick.addEventListener("click", () => {
    if (!result.picture) {
      outlineCells(view, []);
      return;
    }
    // The program that runs there (Run's) stops: the canvas shows the case's screen.
    view.stop();
    view.present(result.picture, null, false);
    view.root.dataset.state = "checked";
    view.title.textContent = name + ", case " + result.name + ": the screen its run left";
    view.say("the cells that differ from the case's screen file are outlined");
    outlineCells(view, result.cells);
  });
  return item;
}

// Check: the program compiled for checking, then each case run, its line added as it ends.
async function runCheck({ view, compiler, showDiagnostics, say, list }, chosen, assignment) {
  const { checkAssignment } = await checking();
  document.body.dataset.check = "compiling";
  say("Compiling " + chosen.name + ".cpp for checking");
  list.replaceChildren();
  let result;
  try {
    result = await compiler.compileProgram(chosen, { main: "check" });
  } catch (error) {
    document.body.dataset.check = "failed";
    say("The compiler could not run: " + (error?.message ?? String(error)));
    return;
  }
  showDiagnostics(result.diagnostics);
  if (!result.ok) {
    document.body.dataset.check = "errors";
    say(chosen.name + ".cpp does not compile: its errors are listed under the editor, and no case ran.");
    return;
  }
  document.body.dataset.check = "running";
  const module = await WebAssembly.compile(result.wasm);
  let passed = 0;
  const results = await checkAssignment(module, assignment, {
    onCase: (r) => {
      if (r.verdict === "pass") passed++;
      list.append(caseItem(view, chosen.name, r));
      say("Checking: " + list.children.length + " of " + assignment.cases.length + " cases run");
    },
  });
  document.body.dataset.check = "done";
  say(passed + "/" + results.length + " passed" + (passed < results.length ? ": pick a case that failed to see its screen." : "."));
}

export function setUpCheck({ view, compiler, program, showDiagnostics }) {
  const status = byId("check-status");
  const list = byId("check-results");
  const shown = byId("check-assignment");
  const button = byId("check");
  let assignment = null;
  const say = (text) => {
    status.textContent = text;
  };
  const take = (loaded, from) => {
    assignment = loaded;
    shown.textContent = from + ": " + loaded.cases.length + " case" + (loaded.cases.length === 1 ? "" : "s");
    list.replaceChildren();
    say("The assignment is open: Check runs the program's cases.");
  };
  const pickFiles = async (input) => {
    if (!input.files.length) return;
    try {
      const { assignmentOfFiles } = await checking();
      take(await assignmentOfFiles(input.files), "the files chosen");
    } catch (error) {
      say("The assignment was not opened: " + error.message + ".");
    }
  };
  for (const id of ["check-files", "check-folder"]) byId(id).addEventListener("change", (e) => pickFiles(e.target));

  button.addEventListener("click", () => {
    if (!assignment) {
      say("Check needs an assignment: open the teacher's link, or choose its files above.");
      return;
    }
    const chosen = program();
    if (chosen) runCheck({ view, compiler, showDiagnostics, say, list }, chosen, assignment);
  });

  // The teacher's link: #assignment=PATH, fetched from this site.
  const opened = async () => {
    const at = /^#assignment=(.*)$/.exec(location.hash);
    if (!at) return;
    let path = at[1];
    try {
      path = decodeURIComponent(path);
      const { fetchAssignment } = await checking();
      take(await fetchAssignment(path, location.href), path);
    } catch (error) {
      say("The assignment " + path + " was not opened: " + error.message + ".");
    }
  };
  addEventListener("hashchange", opened);
  return opened();
}
