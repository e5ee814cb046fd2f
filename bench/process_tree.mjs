// The processes of a process tree and their figures, from /proc: what the
// page's benchmarks measure of the browser.
import { readFileSync, readdirSync } from 'node:fs';

// A process and all below it.
export function processTree(pid) {
  const parents = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      // The parent is the fourth field of stat, after the name in parentheses.
      parents.set(Number(name), Number(statFields(name)[1]));
    } catch {
      // gone meanwhile
    }
  }
  const tree = new Set([pid]);
  for (let grown = true; grown;) {
    grown = false;
    for (const [child, parent] of parents) {
      if (tree.has(parent) && !tree.has(child)) {
        tree.add(child);
        grown = true;
      }
    }
  }
  return tree;
}

// The fields of /proc/PID/stat after the name, which is in parentheses and
// may hold spaces: the state is [0].
export function statFields(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  return stat.slice(stat.lastIndexOf(')') + 2).split(' ');
}

// Sums what of(pid) says of each process of the tree below pid.
function treeSum(pid, of) {
  let total = 0;
  for (const member of processTree(pid)) {
    try {
      total += of(member);
    } catch {
      // gone meanwhile
    }
  }
  return total;
}

// The memory of a process and of all below it, in KiB: the sum of their
// proportional set sizes (shared pages counted once over the processes).
const memory = (pid) => Number(readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8').match(/^Pss:\s+(\d+)/m)[1]);
export const treeMemory = (pid) => treeSum(pid, memory);

// The memory of the processes below pid, without pid's own: a browser that
// this node started, not this node (which reads what the browser saved).
export const childrenMemory = (pid) => treeMemory(pid) - memory(pid);

// The minor page faults of a process and of all below it so far: the times
// they touched memory that was not yet theirs.
export const treeFaults = (pid) => treeSum(pid, (member) => Number(statFields(member)[7]));


// The processor time the processes below pid (not pid itself) have used so
// far, in clock ticks (utime and stime, fields 14 and 15 of stat).
const ticks = (member) => Number(statFields(member)[11]) + Number(statFields(member)[12]);
export const childrenTicks = (pid) => treeSum(pid, ticks) - ticks(pid);
