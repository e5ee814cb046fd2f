// What went wrong on the page or in its worker beside what a row tells:
// errors no code caught, and requests the page's policy refused. The page's
// tests read them (quorvanePage.errors).
/** @type {string[]} */
export const problems = [];
window.addEventListener('error', (event) => problems.push(`error: ${event.message}`));
window.addEventListener('unhandledrejection', (event) => problems.push(`unhandled: ${event.reason}`));
document.addEventListener('securitypolicyviolation', (event) => {
  problems.push(`${event.violatedDirective} refused ${event.blockedURI}`);
});
