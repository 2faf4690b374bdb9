/*
 * Translates the text of an ARB fragment program into the statements of a GLSL shader body, one
 * line at a time. Declarations become vec4 variables and instructions become assignments, their
 * operands first rewritten as GLSL expressions. The body reads uniforms and varyings and writes
 * its result to a variable named previous, which the surrounding shader has to declare. The first
 * line that cannot be translated stops the work and is handed back as the problem, leaving in the
 * body only what came before it.
 */
#include "platform/es2/combiner_glsl.h"

#include <cctype>
#include <sstream>
#include <vector>

namespace es2 {

namespace {

std::string trim(const std::string& s) {
    std::size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

// Operands separated by commas outside braces.
std::vector<std::string> operands(const std::string& text) {
    std::vector<std::string> out;
    std::string current;
    int depth = 0;
    for (char c : text) {
        if (c == '{') ++depth;
        if (c == '}') --depth;
        // A comma inside braces belongs to a constant: "r0, {1, 0, 0, 1}" gives two operands, "r0"
        // and "{1, 0, 0, 1}".
        if (c == ',' && depth == 0) {
            out.push_back(trim(current));
            current.clear();
        } else {
            current += c;
        }
    }
    // The last operand has no comma after it, so it is added here; blank text adds nothing, which
    // leaves the list empty for a line without operands.
    if (!trim(current).empty()) out.push_back(trim(current));
    return out;
}

// The program's own names, kept clear of GLSL's reserved words ("half" is one).
std::string local(const std::string& name) { return "c_" + name; }

// A source operand as a vec4 expression: a scalar swizzle replicates, as in the instruction set.
std::string source(std::string token) {
    // The sign is taken off first and put back around the finished expression, so "-r0.a" becomes
    // "(-vec4(c_r0.a))". The parentheses keep it valid after another operator.
    bool negate = false;
    if (!token.empty() && token[0] == '-') {
        negate = true;
        token = trim(token.substr(1));
    }
    std::string value;
    if (!token.empty() && token[0] == '{') {
        // Drops the two braces and keeps the numbers as written: "{1, 0, 0, 1}" becomes "vec4(1,
        // 0, 0, 1)".
        value = "vec4(" + token.substr(1, token.size() - 2) + ")";
    } else if (token == "fragment.color.primary") {
        value = "v_color";
    } else if (token == "fragment.color.secondary") {
        value = "vec4(0.0)";  // no separate specular colour: the secondary colour is zero
    } else {
        const std::size_t dot = token.find('.');
        const std::string name = local(token.substr(0, dot));
        const std::string swizzle = dot == std::string::npos ? "" : token.substr(dot + 1);
        if (swizzle.size() == 1)
            value = "vec4(" + name + "." + swizzle + ")";
        else if (swizzle.empty())
            value = name;
        else
            value = name + "." + swizzle;
    }
    return negate ? "(-" + value + ")" : value;
}

// "fragment.texcoord[2]" sets unit to 2 and gives "v_texCoord2". Without a bracket unit is -1,
// which the caller rejects along with units above 3.
std::string textureCoordinate(const std::string& token, int& unit) {
    // fragment.texcoord[N]
    const std::size_t open = token.find('[');
    unit = open == std::string::npos ? -1 : std::atoi(token.c_str() + open + 1);
    return "v_texCoord" + std::to_string(unit);
}

}  // namespace

// Expects one statement to a line, with a space after the opcode. lodBias holds a flag for each of
// the four texture units; where it is set, the lookup refers to that unit's u_lodBias uniform.
bool translateCombinerProgram(const std::string& program, const bool lodBias[4], std::string& body,
                              std::string& problem) {
    body.clear();
    problem.clear();
    std::istringstream lines(program);
    std::string line;
    while (std::getline(lines, line)) {
        line = trim(line);
        if (line.empty() || line == "!!ARBfp1.0" || line == "END") continue;
        if (line[0] == '#') {
            body += "    //" + line.substr(1) + "\n";
            continue;
        }
        if (line.back() == ';') line.pop_back();
        const std::size_t space = line.find(' ');
        const std::string op = line.substr(0, space);
        const std::string rest = space == std::string::npos ? "" : trim(line.substr(space + 1));

        if (op == "PARAM" || op == "ATTRIB") {
            // Without an equals sign, equals + 1 wraps round to 0, so both name and value are the
            // whole text.
            const std::size_t equals = rest.find('=');
            const std::string name = trim(rest.substr(0, equals));
            const std::string value = trim(rest.substr(equals + 1));
            std::string expression;
            if (value == "program.local[0]") expression = "u_combinerConstant0";
            else if (value == "program.local[1]") expression = "u_combinerConstant1";
            else if (value == "state.fog.color") expression = "u_fogColor";
            else if (value == "state.fog.params") expression = "u_fogParams";
            else if (value == "fragment.fogcoord") expression = "vec4(v_fogCoord, 0.0, 0.0, 1.0)";
            else if (!value.empty() && value[0] == '{') expression = source(value);
            else {
                problem = line;
                return false;
            }
            body += "    vec4 " + local(name) + " = " + expression + ";\n";
            continue;
        }
        if (op == "TEMP") {
            // GLSL leaves a new local undefined, so each starts at zero; a later masked write may
            // set only some of its components.
            for (const std::string& name : operands(rest)) body += "    vec4 " + local(name) + " = vec4(0.0);\n";
            continue;
        }

        const std::vector<std::string> args = operands(rest);
        if (args.empty()) {
            problem = line;
            return false;
        }
        // "r0.rgb" is split into the variable "c_r0" and the mask "rgb".
        std::string destination = args[0], mask;
        if (destination == "result.color") {
            destination = "previous";
        } else if (const std::size_t dot = destination.find('.'); dot != std::string::npos) {
            mask = destination.substr(dot + 1);
            destination = local(destination.substr(0, dot));
        } else {
            destination = local(destination);
        }

        std::string expression;
        if (op == "TEX" || op == "TXP") {
            // The operands are destination, coordinate, texture image and target. The image
            // operand is not read: the sampler takes the coordinate's number, so a program must
            // use the same number for both.
            if (args.size() < 4) {
                problem = line;
                return false;
            }
            int unit = -1;
            const std::string coordinate = textureCoordinate(args[1], unit);
            if (unit < 0 || unit > 3) {
                problem = line;
                return false;
            }
            const std::string sampler = "u_texture" + std::to_string(unit);
            const std::string bias = lodBias[unit] ? ", u_lodBias" + std::to_string(unit) : "";
            // texture2DProj divides x and y by the last component it is given, here w, for TEX and
            // TXP alike; with w at 1 this is a plain lookup.
            expression = args[3] == "CUBE" ? "textureCube(" + sampler + ", " + coordinate + ".xyz" + bias + ")"
                                           : "texture2DProj(" + sampler + ", " + coordinate + ".xyw" + bias + ")";
        } else {
            std::string base = op;
            bool saturate = false;
            // "MUL_SAT" is handled as "MUL", with the clamp added once the expression is built.
            if (base.size() > 4 && base.compare(base.size() - 4, 4, "_SAT") == 0) {
                saturate = true;
                base.resize(base.size() - 4);
            }
            std::vector<std::string> s;
            for (std::size_t i = 1; i < args.size(); ++i) s.push_back(source(args[i]));
            // Guards the indexing of s: an opcode with too few operands matches no case and ends
            // as a problem, like an unknown one.
            const auto need = [&](std::size_t n) { return s.size() >= n; };
            // GLSL's mix takes the value for weight 0 first, so LRP and CMP pass their last two
            // operands in reverse. LRP of 0.25, 8 and 4 is mix(4, 8, 0.25) = 5, and CMP picks its
            // second operand in each component where the first is negative. DP3 and EX2 give a
            // single number, spread over the vec4.
            if (base == "MOV" && need(1)) expression = s[0];
            else if (base == "ADD" && need(2)) expression = "(" + s[0] + " + " + s[1] + ")";
            else if (base == "SUB" && need(2)) expression = "(" + s[0] + " - " + s[1] + ")";
            else if (base == "MUL" && need(2)) expression = "(" + s[0] + " * " + s[1] + ")";
            else if (base == "MAD" && need(3)) expression = "(" + s[0] + " * " + s[1] + " + " + s[2] + ")";
            else if (base == "MAX" && need(2)) expression = "max(" + s[0] + ", " + s[1] + ")";
            else if (base == "MIN" && need(2)) expression = "min(" + s[0] + ", " + s[1] + ")";
            else if (base == "DP3" && need(2)) expression = "vec4(dot(" + s[0] + ".xyz, " + s[1] + ".xyz))";
            else if (base == "CMP" && need(3))
                expression = "mix(" + s[2] + ", " + s[1] + ", vec4(lessThan(" + s[0] + ", vec4(0.0))))";
            else if (base == "LRP" && need(3)) expression = "mix(" + s[2] + ", " + s[1] + ", " + s[0] + ")";
            else if (base == "EX2" && need(1)) expression = "vec4(exp2(" + s[0] + ".x))";
            else {
                problem = line;
                return false;
            }
            if (saturate) expression = "clamp(" + expression + ", 0.0, 1.0)";
        }
        // A masked write leaves the other components alone, and the value needs the same swizzle
        // to match in size: "MOV r0.rgb, r1;" becomes "c_r0.rgb = (c_r1).rgb;".
        if (mask.empty())
            body += "    " + destination + " = " + expression + ";\n";
        else
            body += "    " + destination + "." + mask + " = (" + expression + ")." + mask + ";\n";
    }
    return true;
}

}  // namespace es2
